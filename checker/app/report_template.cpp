#include "checker/app/report_template.h"

namespace vorn_checker {

// The page's structure and style sheet; the icons are embedded so that the
// report is one self-contained file.
const char* const REPORT_TEMPLATE = R"TEMPLATE(
<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Strict//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd">
<html xmlns="http://www.w3.org/1999/xhtml" xml:lang="en" lang="en">
<head>
<title id="title"></title>
<meta name="viewport" content="width=device-width" />
<style type="text/css" xml:space="preserve">//<![CDATA[
.cdata-guard { display: none; }
body { width: 80%; margin: 0 auto; font-family: "DejaVu Sans", Arial, Helvetica, sans-serif; color: #555555; font-size: 14px; }
a { color: #5fb4e0; }
.button { display: block; width: 100%; box-sizing: border-box; padding: 8px 0; margin: 24px 0 12px 0; background-color: #2a9d9d; color: #ffffff; font-size: 20px; font-weight: normal; }
.radius { border-radius: 6px; }
.clear { clear: both; }
.whiteout { color: #ffffff; }
.center { text-align: center; }
#icon { float: left; width: 150px; height: 150px; display: table; }
#icon span { display: table-cell; vertical-align: middle; text-align: center; font-weight: bold; font-size: 18px; color: #2a6fa8; border: 3px solid #2a6fa8; border-radius: 75px; }
#headline { height: 150px; margin-left: 170px; display: table; }
#headline p { display: table-cell; vertical-align: middle; font-size: 40px; color: #2a6fa8; margin: 0; }
#overview_table { display: table; }
.overview-row { display: table-row; }
.overview-cell1 { display: table-cell; font-weight: bold; padding-right: 20px; padding-bottom: 4px; }
.overview-cell2 { display: table-cell; padding-bottom: 4px; white-space: pre-wrap; }
.examination { border-bottom: 1px solid silver; padding: 10px 0; margin: 6px 0; }
.examination .name { font-family: monospace; font-size: 13pt; font-weight: bold; margin-bottom: 6px; }
.examination .name:before { content: "-- "; }
.error { background: url(data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAcElEQVR42q2TwQ3AIAgAXUSnYxhG659t+Fge0DSG0lYwuQ+RUwTbMUbL4AW7gAIJrJDG+psANGE+wLrHFcCaYMsRwSro3smBgK0cE6B35UAwNecS0IaA7gLeEHCpIF0CBr3/9IjpNqYHqWSUSz7Tb04d0MGW9PLNPgAAAABJRU5ErkJggg==) no-repeat left 2px; padding-left: 22px; }
.error .message { color: #c81e1e; }
.error .message:before { content: "Error: "; font-weight: bold; }
.warn .message { color: #e07b00; }
.warn .message:before { content: "Warning: "; font-weight: bold; }
.info .message { color: #777777; }
.message { word-wrap: break-word; white-space: pre-wrap; }
.resolution { margin-bottom: 8px; font-style: italic; }
#features_table { display: table; width: 100%; border-bottom: 1px solid silver; border-collapse: collapse; }
.features-row { display: table-row; }
.features-row:nth-child(even) { background-color: #eeeeee; }
.features-cell1, .features-cell2, .features-cell3 { display: table-cell; padding: 4px 6px; }
.features-cell1 { padding-left: 26px; font-family: monospace; }
.features-cell1.supported { background: url(data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAfklEQVR42mPQ6w5noASTq1EbiskywBmI/0OxNqmaZYD4MSUG7EbSnE2qFyYjaZ5MaiBmI2nejS0W4KFKINAeQ8MBxQBtJAWhBALNGVs6QDYA3RCMQMOVkEKxGII10PClRHRDsAYaoaSMbghGoBGTF0LxBRqxmQlftFIlN8IxAOx2Q27NNCo7AAAAAElFTkSuQmCC) no-repeat 4px center; background-size: 16px 16px; }
.features-cell1.not-supported { background: url(data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAXElEQVR42mM4ISfHQAlG5mhDMSFNKOqQBf9DcSgezaFI6rRxGYDLkFA0NdroXgjFYwhOOUK2hBIwmIGBCKfi9RoxgYU3cGliAEVeoCgQKYpGihMSxUmZ4sxENgYAjRtRIHRNxM4AAAAASUVORK5CYII=) no-repeat 4px center; background-size: 16px 16px; }
.header { font-weight: bold; }
#footer { clear: both; text-align: center; margin: 30px 0 20px 0; color: #888888; font-size: 12px; }
//]]></style>
</head>
<body>
<div>
<div id="icon"><span>Vorn</span></div>
<div id="headline"><p>Vorn OpenGL ES Emulator Requirements Check</p></div>
<h1 id="overview_heading" class="button radius clear whiteout center">Overview</h1>
<div id="overview_table"></div>
<h1 id="results_heading" class="button radius whiteout center">Examinations</h1>
<div id="results_table">
</div>
<h1 id="features_heading" class="button radius whiteout center">Features and Extensions</h1>
<div id="features_table"><div class="features-row"><div class="features-cell1 header">Feature or Extension</div><div class="features-cell3 header">Requires</div></div></div>
<div id="footer"><p>Vorn OpenGL ES Emulator</p></div>
</div>
</body>
</html>
)TEMPLATE";

} // namespace vorn_checker

#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "checker/checks/check_results.h"

namespace check {
namespace gl_requirements {

// OpenGL ES version or extension -> its alternatives; each alternative is a
// list of desktop OpenGL names that must all be present.
using Alternatives = std::vector<std::vector<std::string>>;
using FeatureRequirements = std::map<std::string, Alternatives>;
using NameSet = std::set<std::string>;

// The built-in table of the 118 OpenGL ES versions and extensions.
FeatureRequirements buildFeatureRequirements();

// Desktop version as major * 100 + minor * 10 from the leading digits and
// full stops of a GL_VERSION string; 0 when nothing can be read.
int parseHostVersion(const std::string& versionText);

// The driver's extension names (split at single blanks, empty pieces kept)
// and the names of every desktop version up to the driver's.
NameSet makeHostCapabilities(const std::string& extensionsText, const std::string& versionText);

// Evaluates one row: empty when some alternative is fully present,
// otherwise the minimal sets of names still missing.
std::set<NameSet> evaluateFeature(const Alternatives& alternatives, const NameSet& host);

// Inserts the outcome of every table row whose key the emulator offers;
// existing entries are left as they are.
void fillFeatures(const FeatureRequirements& table, const NameSet& emulatorFeatures, const NameSet& host,
                  Features& features);

} // namespace gl_requirements
} // namespace check

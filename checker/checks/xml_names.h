/*
 * Declares the names and texts of the XML documents as external constants that are defined once,
 * in the matching source file.
 */
#pragma once

namespace check {

// Both the pointer and the characters are const. Without extern this would be a definition in each
// including file, and a const pointer without an initialiser does not compile.
extern const char* const ROOT_ELEMENT_NAME;
extern const char* const TITLE_ELEMENT_NAME;
extern const char* const DATETIME_ELEMENT_NAME;
extern const char* const OS_ELEMENT_NAME;
extern const char* const EMULATOR_VERSION_ELEMENT_NAME;
extern const char* const EMULATOR_BITNESS_ELEMENT_NAME;
extern const char* const CHECK_ELEMENT_NAME;
extern const char* const CHECK_NAME_ELEMENT_NAME;
extern const char* const CHECK_ERROR_ELEMENT_NAME;
extern const char* const CHECK_WARN_ELEMENT_NAME;
extern const char* const CHECK_INFO_ELEMENT_NAME;
extern const char* const CHECK_RESULT_MESSAGE_ELEMENT_NAME;
extern const char* const CHECK_RESULT_RESOLUTION_ELEMENT_NAME;
extern const char* const FEATURE_ELEMENT_NAME;
extern const char* const FEATURE_DEPENDENCIES_ELEMENT_NAME;
extern const char* const FEATURE_DEPENDENCY_ELEMENT_NAME;
extern const char* const NAME_ATTRIBUTE_NAME;

// Texts the overview document carries about the checker itself.
extern const char* const CHECKER_TITLE;
extern const char* const CHECKER_VERSION;
extern const char* const CHECKER_BITNESS;

} // namespace check

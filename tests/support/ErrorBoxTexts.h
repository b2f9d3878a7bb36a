#pragma once

// The error boxes' titles and texts, as a user sees them, written out once for the tests.

namespace shimbridge::test::boxes
{

inline constexpr const char* unrecognisedNameTitle = "Error: This is not valid VST3 plugin-name";

inline constexpr const char* missingRegistryTitle = "Error";
inline constexpr const char* missingRegistryText =
    "The reference path to the plugin is missing in the Registry.\n"
    "You must rund the Standalone-version or reinstall the plugin to fix it.";

inline constexpr const char* missingLibraryTitle = "Critical error!";
inline constexpr const char* missingLibraryText = "Your installation is damaged!\n"
                                                  "The VST2.4 plugin is missing.\n"
                                                  "You must run the installer to fix it.";

inline constexpr const char* creationFailedTitle = "Critical error!";
inline constexpr const char* creationFailedText = "The Wrapper instance could not be created!";

} // namespace shimbridge::test::boxes

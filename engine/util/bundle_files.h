// Look-up of the program's read-only resources. The folder of the running
// executable stands for the application bundle: a resource name.extension is
// looked for in its "group_maps" folder, then in the folder itself.
#pragma once

#include <string>

// Path of the resource, or "/dev/null/missing_resource/name.extension" (a
// path no open succeeds on) after writing a not-found line to standard error.
std::string get_full_filename(const char* name, const char* extension);

// Tests point the look-up at another folder in place of the executable's;
// an empty root restores the executable's folder.
void set_bundle_root_for_tests(const std::string& root);

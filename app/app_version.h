// The build number and the application title, fixed once at start.
#pragma once

#include <QString>

// The build number shown in bug reports; empty until initAppVersion.
extern QString appBuildNumber;
// The display version, "v2.9.10.RC1-15-gb3562dba-dirty": the bug report's
// subject and "commit" line.
QString displayVersion();
// "Kivara (<display version>: Beta test)": the home screen's title.
QString kBetaTitle();
// The version constant of the build, "<version>+<build number>".
extern const char* const kAppVersionConstant;

// Takes the build number from the version constant, asking the platform's
// package information only when the constant has none.
void initAppVersion();

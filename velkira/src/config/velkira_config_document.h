#pragma once
// The built-in configuration document: every section with its defaults, compiled
// into the library. The application's asset is merged over it.
const char* velkiraBuiltInConfigDocument();

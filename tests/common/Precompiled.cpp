// Compiled only to make the window tests' precompiled headers (tests/CMakeLists.txt).

// Options that every test program hands to the sanitizers of the dev build (the hooks are
// never called in a build without them). Set here rather than in the test environment, which
// holds a single variable reliably.

// Leaks of system libraries that the tests cannot mend: fontconfig 2.14 loses two blocks of its
// configuration parser whenever its font list is read.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}

// The statistics of the suppressions used would land in a tool's standard error, which the tests
// read as its report.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

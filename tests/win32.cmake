# The Windows programs' own suites, run under Wine (see the toolchain file's emulator).

// The one source of the targets that build a precompiled header for the test programs.

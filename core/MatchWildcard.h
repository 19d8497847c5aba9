#pragma once

// Matches a file name against a pattern, ignoring the case of A-Z: "?" stands for one character that is not a
// separator, "*" for any run without separators, ">" for any run including separators (a run of "*" and ">" with
// one ">" in it acts as ">"), and a slash or backslash in the pattern matches either separator. Answers 1 or 0.
int MatchWildcard(const char* name, const char* pattern);

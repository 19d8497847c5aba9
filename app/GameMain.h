#pragma once

// The game program: static start-up, the entry function, static shut-down. Answers the exit code.
int GameMain(int argc, char** argv);

/*
 * Holds the one ShellState, built on the first Shell() call.
 */
#include "app/ShellState.h"

ShellState& Shell()
{
    static ShellState state;
    return state;
}

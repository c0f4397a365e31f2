// The answers the command line gives (platform/command_line.h), judged by
// the rules of the prompts they stand for and kept in runRequest: offered by
// the prompts of an interactive run, taken as they stand by a run without
// the screen. Called once at start-up, after the run state is set.
#pragma once

// Ends the program with status 2, naming the option, when a value is one
// its field would refuse or the options do not go together.
void TakeCommandLineAnswers();

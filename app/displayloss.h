#ifndef REVIDEVED_APP_DISPLAYLOSS_H
#define REVIDEVED_APP_DISPLAYLOSS_H

// A logout ends the session's X server under the program, and the toolkit then ends the process at
// once, with status 1: no close, no signal (which a program started through pkexec would not get
// from the session anyway), and every edit is lost. Called once the toolkit has opened its
// display, this makes the loss of the display call `save` instead, from where the loss is seen,
// and then end the process: with status 0 when `save` returns true, else with status 1 and a line
// on standard error. `save` must send nothing to the display: a call that waits for its answer
// waits for ever, and others call the handler again. Should one slip into `save(true)` all the
// same, `save(false)` is called from inside it, to save less but surely. Does nothing where the
// display is not an X display.
void EndOnDisplayLoss(bool (*save)(bool thorough));

#endif

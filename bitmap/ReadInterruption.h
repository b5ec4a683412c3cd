#pragma once
// A long read gives way to Ctrl+C: the image and character readers call
// ThrowIfReadInterrupted between rows and frames, and a program that notes
// interruptions sets the check that throws. Without one, nothing happens.
using TReadInterruptionCheck = void (*)();

void SetReadInterruptionCheck(TReadInterruptionCheck Check);
void ThrowIfReadInterrupted();

#pragma once
// What the Win32 backend's classes share: text in UTF-16, the program's
// instance, the hidden window that timers and file watches post to, and
// the scale of a window's monitor.
#include <windows.h>

#include <functional>
#include <string>

std::wstring Utf16(const std::string& Utf8);
std::string Utf8(const std::wstring& Utf16Text);

HINSTANCE ProgramInstance();

// Messages of our own, to the hidden window or to a form.
constexpr UINT WM_KESTRIN_RUN = WM_APP + 1; // lParam: a std::function<void()>* that the receiver deletes
constexpr UINT WM_KESTRIN_PAINT_HANDLER = WM_APP + 2;

// The hidden message-only window that timers and file watches post to.
HWND MessageWindow();
// Runs Task on the UI thread, from any thread, as a posted message.
void PostToUiThread(std::function<void()> Task);

// Timers of the hidden window: Id's Handler runs on each WM_TIMER.
void SetWindowTimer(UINT_PTR Id, UINT Milliseconds, std::function<void()> Handler);
void KillWindowTimer(UINT_PTR Id);

class TForm;
struct TZoom;
// The form's window, and its zoom on screen (the monitor's scale included).
HWND FormWindow(const TForm& Form);
TZoom ShownZoom(const TForm& Form);

// A label's window drawn, for the form's WM_DRAWITEM; whether the mouse
// over a label's window shows the hand.
void DrawLabel(const DRAWITEMSTRUCT& Item);
bool LabelWantsHand(HWND Child);

// Whole screen pixels per form pixel at zoom 1: 2 at 192 dpi, as at a
// desktop scale of 200 %.
int ScaleOf(HWND Window);

#pragma once
// The keyboard focus drawn on every control: the desktop style draws the
// default button and a focused one alike and marks no focused text area, so a
// user moving with Tab cannot tell where the focus is.
namespace ruvato::widgets {

// Makes the application draw a focus mark on a push button and on a framed text area or
// list that has the keyboard focus, over the style it uses.
void ShowKeyboardFocus();

}  // namespace ruvato::widgets

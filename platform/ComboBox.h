#pragma once

#include <functional>

class QComboBox;

// Makes an editable combo box behave as the VCL's editable drop-down: no inline
// completion, no insertion of typed text, and while the user types the selected
// index is the item equal to the text (case-insensitive) or -1. onChange runs only
// on the user's action (picking an item or typing), never on changes made in code.
void makeTypingComboBox(QComboBox *box, std::function<void()> onChange = {});

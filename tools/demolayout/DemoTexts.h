#pragma once

#include <span>
#include <string>
#include <utility>

// English texts of the development data that the image tests draw as make-devdata writes them.

// The English name of a key from its constant name ("NUMPAD7" gives "Numpad 7", "LCONTROL" "Left Ctrl").
std::string KeyDisplayName(const std::string& constant);
// The English name of a shortcut from its name key: "translateShortcutCameraLeft" gives "Camera left".
std::string ShortcutDisplayName(const std::string& key);
// The settings menu's and the option pages' texts (buttons, labels and the lines of their choices): key and text.
std::span<const std::pair<const char*, const char*>> DemoOptionTexts();

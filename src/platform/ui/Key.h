#pragma once
// Key: the editing and navigation keys the event system delivers to the
// focused text field. Copy and Paste stand for the platform's clipboard
// shortcuts; the backend maps its key combinations onto them.

namespace platform {

enum class Key { Backspace, Delete, Left, Right, Home, End, Tab, Enter, Escape, Copy, Paste };

} // namespace platform

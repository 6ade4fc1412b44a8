#pragma once
// Key: the editing and navigation keys the event system delivers to the
// focused text field. Copy, Paste and SelectAll stand for the platform's
// shortcuts; the backend maps its key combinations onto them.

namespace platform {

enum class Key { Backspace, Delete, Left, Right, Home, End, Tab, Enter, Escape, Copy, Paste, SelectAll };

} // namespace platform

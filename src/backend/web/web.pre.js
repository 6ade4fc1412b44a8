// Helpers the host's JavaScript shares: a copy of a string in the program's
// memory (the caller frees it).
function webNewString(text) {
  const size = lengthBytesUTF8(text) + 1;
  const ptr = _malloc(size);
  stringToUTF8(text, ptr, size);
  return ptr;
}

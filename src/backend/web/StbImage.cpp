// The picture decoder and PNG writer the client's picture codec calls; the
// desktop links the system's compiled copy, the browser build compiles them here.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

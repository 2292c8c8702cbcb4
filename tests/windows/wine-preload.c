/* Loaded into 32-bit Wine's loader when it runs under qemu-i386, where no
 * wine-preloader exists: it reserves the upper half of the 32-bit address
 * space in one call and tells the loader so, the preloader's job. Without
 * it, Wine finds the space it must keep free by probing the address space a
 * page at a time, which takes the emulator about a minute at every start.
 *
 * Built freestanding for i386 and linked against the C library alone. */

typedef unsigned int size_t;

/* What the loader reads from wine_main_preload_info: areas already
 * reserved, ended by one of size 0. */
struct wine_preload_info {
  void* addr;
  size_t size;
};

extern const struct wine_preload_info* wine_main_preload_info __attribute__((weak));

void* mmap(void* address, size_t length, int protection, int flags, int descriptor, long offset);

enum {
  PROT_NONE = 0,
  MAP_PRIVATE = 0x02,
  MAP_ANONYMOUS = 0x20,
  MAP_NORESERVE = 0x4000,
  MAP_FIXED_NOREPLACE = 0x100000,
};

static struct wine_preload_info reserved[2] = {
    {(void*)0x7ffe0000u, 0xffff0000u - 0x7ffe0000u},
    {0, 0},
};

__attribute__((constructor)) static void ReserveUpperHalf(void) {
  /* Any other 32-bit program that inherits the preload is left alone. */
  if (&wine_main_preload_info == 0) return;
  void* area = mmap(reserved[0].addr, reserved[0].size, PROT_NONE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
  if (area != reserved[0].addr) return;
  wine_main_preload_info = reserved;
}

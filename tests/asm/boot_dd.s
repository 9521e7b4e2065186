SECTOR_SIZE = 256
.include "boot_disk.inc"

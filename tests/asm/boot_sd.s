SECTOR_SIZE = 128
.include "boot_disk.inc"

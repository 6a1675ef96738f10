/* The DOS program's image: the code segment first, starting with the
   start-up code at CS:0000, then the data segment (constants, initialised
   data, the constructor list) from the next paragraph. Offsets 0 to 15 of
   the data segment hold nothing, so that no object sits at a null pointer.
   Uninitialised data and the stack follow in memory only; the MZ header
   written by scripts/build-dos.sh asks DOS for the whole 64 KB. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(DosStart)

SECTIONS
{
  . = 0;
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  __code_end = ALIGN(16);

  . = 0x10;
  .data : AT(__code_end + 0x10) {
    *(.rodata .rodata.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*) .init_array .ctors .ctors.*))
    __init_array_end = .;
    *(.data .data.*)
    . = ALIGN(16);
  }
  __data_end = .;
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    __bss_end = .;
  }
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.debug*) }

  ASSERT(__code_end <= 0x10000, "the code is larger than one 64 KB segment")
  ASSERT(__bss_end <= 0xC000, "the data leave less than 16 KB of the data segment for the stack")
}

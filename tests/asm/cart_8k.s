; A standard 8 KB cartridge at $A000: the OS calls INIT ($1A to $0602) and, with bit 2 of
; the option byte set and no disk boot, jumps to START, which stores the cartridge-present
; line TRIG3 to $0601 and then $C8 to $0600.
TRIG3 = $D013

        .segment "CODE"
start:  lda TRIG3
        sta $0601
        lda #$C8
        sta $0600
loop:   jmp loop
init:   lda #$1A
        sta $0602
        rts

        .segment "HEADER"
        .word start     ; $BFFA
        .byte 0         ; $BFFC: a cartridge is present
        .byte $04       ; $BFFD: run it, boot no disk
        .word init      ; $BFFE

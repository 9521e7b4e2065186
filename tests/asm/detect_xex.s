; A one-segment Atari executable (the linker writes the $FFFF header and RUNAD): stores
; $C8 to $0600.
        .export start
        .segment "CODE"
start:  lda #$C8
        sta $0600
        rts

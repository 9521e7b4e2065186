; A 32 KB 5200 cartridge at $4000-$BFFF with a title: the console shows it for about two
; seconds, counting frames in its vertical blank, then jumps to the entry, which stores
; the tag at $4000 ($40) to $3F01 and $53 to $3F00.
        .segment "TAG"
        .byte $40
        .segment "CODE"
entry:  lda $4000
        sta $3F01
        lda #$53
        sta $3F00
loop:   jmp loop

        .segment "HEADER"
        .byte $2B, $2F, $32, $22, $25, $2C, $29, $2E  ; $BFE8: "KORBELIN" in screen codes
        .res 12, $00
        .byte $00, $56  ; $BFFC: year
        .word entry     ; $BFFE

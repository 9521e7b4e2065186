; A 4 KB 5200 cartridge, seen four times from $8000 to $BFFF. The year byte $FF at $BFFD
; makes the console jump straight to the entry, which stores the byte at $8000 (the
; first mirror) to $3F01 and $52 to $3F00.
        .segment "CODE"
entry:  lda $8000
        sta $3F01
        lda #$52
        sta $3F00
loop:   jmp loop

        .segment "HEADER"
        .res 20, $00    ; $BFE8: title
        .byte $00, $FF  ; $BFFC: year, $FF: no title screen
        .word entry     ; $BFFE

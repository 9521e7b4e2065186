; An XEGS 32 KB cartridge: banks 0-2 switch in at $8000 through writes of $D500, bank 3
; stays at $A000. Each bank begins with its tag $B0 + n. The code in bank 3 maps the
; banks 0 to 3 in turn and copies the tag it finds at $8000 to $0610 + n, then stores $C8
; at $0600.
        .segment "TAG0"
        .byte $B0
        .segment "TAG1"
        .byte $B1
        .segment "TAG2"
        .byte $B2
        .segment "CODE"
        .byte $B3
start:  ldx #0
bank:   stx $D500
        lda $8000
        sta $0610,x
        inx
        cpx #4
        bne bank
        lda #$C8
        sta $0600
loop:   jmp loop
init:   rts

        .segment "HEADER"
        .word start     ; $BFFA
        .byte 0         ; $BFFC
        .byte $04       ; $BFFD: run it, boot no disk
        .word init      ; $BFFE

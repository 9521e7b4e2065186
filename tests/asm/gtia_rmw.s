; INC COLBK in the middle of a scan line, $80 NOPs after the WSYNC of line 120:
; COLBK reads $0F, so the line shows black, then $0E for one cycle, then $10.
COLBK  = $D01A
VCOUNT = $D40B
WSYNC  = $D40A
ptr    = $82

        .segment "CODE"
start:  lda #0
        sta COLBK
        lda #<slide_end
        sec
        sbc $80
        sta ptr
        lda #>slide_end
        sbc #0
        sta ptr+1
@w:     lda VCOUNT
        cmp #60
        bne @w
        sta WSYNC
        jmp (ptr)
slide:  .res 40, $EA
slide_end:
        inc COLBK
        sta WSYNC
        sta WSYNC
@w2:    lda VCOUNT
        cmp #60
        beq @w2
        jmp start

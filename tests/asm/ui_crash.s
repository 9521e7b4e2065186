; Two programs that crash. At $2000: $11 to $0600, a jam opcode at $2005, then $22 to
; $0601 and a loop. At $2010: $33 to $0602, an escape that no handler owns at $2015, then
; $44 to $0603 and a loop.
        .code
        lda #$11
        sta $0600
        .byte $02               ; jam
        lda #$22
        sta $0601
halt1:  jmp halt1
        .res 2
        lda #$33
        sta $0602
        .byte $F2, $41          ; escape $41
        lda #$44
        sta $0603
halt2:  jmp halt2

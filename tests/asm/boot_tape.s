; A one-record cassette boot file loaded at $3000; its code leaves $A5 at $0600.
        .org $3000
        .byte 0, 1
        .word $3000
        .word done
start:
        lda #$A5
        sta $0600
done:   jmp done
        .res $3080 - *, 0

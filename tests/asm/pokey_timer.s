; Timer 1 interrupts counted by a 6502 program on a bare machine.
; Parameters from the test: $80 AUDCTL, $81 AUDF1, $82 AUDC1.
; Result: the interrupt count at $90 (low) and $91 (high).
AUDF1  = $D200
AUDC1  = $D201
AUDCTL = $D208
STIMER = $D209
IRQEN  = $D20E
SKCTL  = $D20F

        .segment "CODE"
start:  sei
        cld
        ldx #$FF
        txs
        lda #<irq
        sta $FFFE
        lda #>irq
        sta $FFFF
        lda #<nmi
        sta $FFFA
        lda #>nmi
        sta $FFFB
        lda #3
        sta SKCTL
        lda $80
        sta AUDCTL
        lda $81
        sta AUDF1
        lda $82
        sta AUDC1
        lda #1
        sta IRQEN
        sta STIMER
        cli
idle:   jmp idle

irq:    pha
        lda #0          ; acknowledge: disable and enable timer 1 again
        sta IRQEN
        lda #1
        sta IRQEN
        inc $90
        bne done
        inc $91
done:   pla
        rti

nmi:    rti

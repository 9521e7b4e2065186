; Console speaker: CONSOL is written every $80 scan lines (WSYNC-timed). With $81
; non-zero bit 3 alternates, which clicks the speaker; with $81 = 0 every write keeps
; bit 3 set, which must stay silent.
CONSOL = $D01F
WSYNC  = $D40A

        .segment "CODE"
start:  sei
        cld
        ldx #$FF
        txs
        lda #<nmi
        sta $FFFA
        lda #>nmi
        sta $FFFB
loop:   lda #$08
        sta CONSOL
        ldx $80
high:   sta WSYNC
        dex
        bne high
        lda $81
        beq keep
        lda #$00
        .byte $2C       ; BIT abs: skip the next two bytes
keep:   lda #$08
        sta CONSOL
        ldx $80
low:    sta WSYNC
        dex
        bne low
        jmp loop

nmi:    rti

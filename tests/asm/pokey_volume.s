; Volume-only square wave: AUDC1 toggles between volume 15 and 0 every $80 scan lines
; (WSYNC-timed).
AUDC1  = $D201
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
loop:   lda #$1F
        sta AUDC1
        ldx $80
high:   sta WSYNC
        dex
        bne high
        lda #$10
        sta AUDC1
        ldx $80
low:    sta WSYNC
        dex
        bne low
        jmp loop

nmi:    rti

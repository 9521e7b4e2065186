; R-Time 8 through the cartridge area: the nibbles of clock registers 0-6 as read, high
; then low, to $0600-$060D; register 9 written as $5A through $D5B9 and read back
; through $D5B8 to $0610/$0611, a read with no register selected to $0612; then $FF
; at $0620.
RTIME0 = $D5B8
RTIME1 = $D5B9

        .segment "CODE"
start:  cld
        ldx #0
        ldy #0
clock:  stx RTIME0
        lda RTIME0
        sta $0600,y
        iny
        lda RTIME1
        sta $0600,y
        iny
        inx
        cpx #7
        bne clock
        lda #9
        sta RTIME1
        lda #5
        sta RTIME1
        lda #$3A        ; only the low nibble counts
        sta RTIME1
        lda #9
        sta RTIME0
        lda RTIME0
        sta $0610
        lda RTIME0
        sta $0611
        lda RTIME1
        sta $0612
        lda #$FF
        sta $0620
done:   jmp done

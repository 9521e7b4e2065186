; A fixed job of some 30 frames that touches every memory window: for each PORTB value
; with bit 4 clear it selects that value (bank, OS, BASIC, self-test, ANTIC access) and
; writes a page at $4000, $5000, $A000, $CC00 and $0400, summing what it wrote. It ends
; with PORTB $E3 and halts, so its end state does not depend on where a frame began.
; Results: $82 the sum, $0602 = 1 when done.
PORTB   = $D301
PBCTL   = $D303
NMIEN   = $D40E
xval    = $80
tmp     = $81
sum     = $82
done    = $0602

        .code
start:  sei
        cld
        lda #0
        sta NMIEN
        sta sum
        sta done
        lda #$38
        sta PBCTL
        lda #$FF
        sta PORTB
        lda #$3C
        sta PBCTL
        ldx #0
job:    stx xval
        txa
        pha
        and #$0F
        sta tmp
        pla
        asl a
        and #$E0
        ora tmp
        sta PORTB
        ldy #0
page:   tya
        eor xval
        sta $4000,y
        sta $5000,y
        sta $A000,y
        sta $CC00,y
        sta $0400,y
        clc
        adc sum
        sta sum
        iny
        bne page
        inx
        bpl job
        lda #$E3
        sta PORTB
        lda #1
        sta done
halt:   jmp halt

; A boot record that writes through SIOV: sectors 5 and 700 of D1: and sector 5 of
; D2: (write-protected in the test) from a pattern buffer, with DBYT 128.
;   $0600 = $A5 once done, $0601-$0603 = the three SIOV statuses
DDEVIC = $0300
DUNIT  = $0301
DCOMND = $0302
DSTATS = $0303
DBUFLO = $0304
DBUFHI = $0305
DTIMLO = $0306
DBYTLO = $0308
DBYTHI = $0309
DAUX1  = $030A
DAUX2  = $030B
SIOV   = $E459
BUFFER = $4000

        .org $3000
        .byte 0, 3
        .word $3000
        .word done
start:
        ldx #0
fill:   txa
        eor #$5A
        sta BUFFER,x
        inx
        bpl fill
        lda #1
        ldx #5
        ldy #0
        jsr write
        sty $0601
        lda #1
        ldx #<700
        ldy #>700
        jsr write
        sty $0602
        lda #2
        ldx #5
        ldy #0
        jsr write
        sty $0603
        lda #$A5
        sta $0600
done:   jmp done

; unit in A, sector in X (low) and Y (high); the status comes back in Y
write:  sta DUNIT
        stx DAUX1
        sty DAUX2
        lda #$31
        sta DDEVIC
        lda #$57
        sta DCOMND
        lda #$80
        sta DSTATS
        lda #<BUFFER
        sta DBUFLO
        lda #>BUFFER
        sta DBUFHI
        lda #7
        sta DTIMLO
        lda #128
        sta DBYTLO
        lda #0
        sta DBYTHI
        jmp SIOV

        .res $3180 - *, 0

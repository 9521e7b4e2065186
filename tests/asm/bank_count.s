; Counts the extended RAM banks PORTB reaches. Every PORTB value with bit 4 clear (the
; processor away from main memory) stores itself at $4000; afterwards each value that
; still finds its own byte there was the last to reach its bank, so counting those
; counts the banks. Results: $0600 banks, $0601 main memory's $4000, $0602 = 1 when done.
PORTB   = $D301
PBCTL   = $D303
NMIEN   = $D40E
tmp     = $80
count   = $0600
main    = $0601
done    = $0602

        .code
start:  sei
        cld
        lda #0
        sta NMIEN
        sta done
        lda #$38            ; PBCTL bit 2 clear: $D301 is the direction register
        sta PBCTL
        lda #$FF            ; all port B lines outputs
        sta PORTB
        lda #$3C
        sta PBCTL
        lda #$FF
        sta PORTB
        lda #$A5
        sta $4000           ; main memory's byte
        ldx #0
fill:   txa
        jsr value_of
        sta PORTB
        sta $4000
        inx
        bpl fill
        ldx #0
        ldy #0
check:  txa
        jsr value_of
        sta PORTB
        cmp $4000
        bne next
        iny
next:   inx
        bpl check
        sty count
        lda #$FF
        sta PORTB
        lda $4000
        sta main
        lda #1
        sta done
halt:   jmp halt

; A = 0..127 -> the PORTB value with bits 6-4 of A in bits 7-5, bits 3-0 kept, bit 4 clear
value_of:
        pha
        and #$0F
        sta tmp
        pla
        asl a
        and #$E0
        ora tmp
        rts

; 130XE separate ANTIC access: bank 1 gets $11 at $4000 through the processor (PORTB $E3:
; processor on bank 1, ANTIC on main memory), main memory gets $22, then PORTB $D3
; leaves the processor on main memory and shows ANTIC bank 1.
; Results: $0600 what the processor reads at $4000 at the end, $0602 = 1 when done.
PORTB   = $D301
PBCTL   = $D303
NMIEN   = $D40E

        .code
start:  sei
        lda #0
        sta NMIEN
        sta $0602
        lda #$38
        sta PBCTL
        lda #$FF
        sta PORTB
        lda #$3C
        sta PBCTL
        lda #$E3
        sta PORTB
        lda #$11
        sta $4000
        lda #$FF
        sta PORTB
        lda #$22
        sta $4000
        lda #$D3
        sta PORTB
        lda $4000
        sta $0600
        lda #1
        sta $0602
halt:   jmp halt

; An Atari executable: one segment at $2000 that leaves the marker $5A at $0600 and
; waits, and the RUNAD segment that starts it.
        .segment "EXEHDR"
        .word $FFFF
        .word start, last

        .segment "CODE"
start:  lda #$5A
        sta $0600
wait:   jmp wait
last = * - 1

        .segment "RUNHDR"
        .word $02E0, $02E1
        .word start

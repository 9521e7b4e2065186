; An Atari executable that counts: one segment at $2000 that leaves the marker $C3 at
; $0601 and then adds one to $0600 at every vertical blank for as long as it runs, and
; the RUNAD segment that starts it.
RTCLOK2 = $14
count   = $0600
marker  = $0601

        .segment "EXEHDR"
        .word $FFFF
        .word start, last

        .segment "CODE"
start:  lda #$C3
        sta marker
        lda #0
        sta count
loop:   lda RTCLOK2
wait:   cmp RTCLOK2
        beq wait
        inc count
        jmp loop
last = * - 1

        .segment "RUNHDR"
        .word $02E0, $02E1
        .word start

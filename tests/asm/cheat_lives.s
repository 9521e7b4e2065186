; A game's lives for the cheat search: five lives, one lost every 16 frames. Before
; taking one off the program copies the count it read into seen; with none left it
; stops with over = 1. A bonus counter falls with the first life lost and then jumps,
; so that one look at the memory is not enough to tell the lives from it; a frame
; counter changes all the time.
lives   = $0680
seen    = $0681
over    = $0682
frames  = $0683
bonus   = $0684
RTCLOK2 = $14

        .code
start:  cli
        lda #5
        sta lives
        sta bonus
        lda #0
        sta over
        sta frames
loop:   lda RTCLOK2
wait:   cmp RTCLOK2
        beq wait
        inc frames
        lda frames
        and #$0F
        bne loop
        lda bonus
        cmp #4
        bne fall
        lda #10
fall:   sec
        sbc #1
        sta bonus
        lda lives
        sta seen
        beq dead
        sec
        sbc #1
        sta lives
        jmp loop
dead:   lda #1
        sta over
halt:   jmp halt

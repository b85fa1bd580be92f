; A stand-in for the DOS game, run by the tests in the real DOSBox. In the
; current directory it writes its command tail to TAIL.TXT and whether an IPX
; driver answers to IPX.TXT ("1" or "0"), and copies the file named by the
; tail's second word (after -map) to GOT.MAP unless that names a directory.
; With a file WAIT there, it first waits up to a minute for a file GATE.
; Built with nasm -f bin: an MZ header and one segment of code.
bits 16
section header start=0
    db 'MZ'
    dw imageEnd % 512           ; bytes in the last page
    dw (imageEnd + 511) / 512   ; pages, header included
    dw 0                        ; relocations
    dw 2                        ; header paragraphs
    dw 0x1000                   ; extra paragraphs needed
    dw 0x1000                   ; extra paragraphs wanted
    dw 0                        ; SS
    dw 0xFFFE                   ; SP
    dw 0                        ; checksum
    dw main                     ; IP
    dw 0                        ; CS
    dw 0x1C                     ; relocation table
    dw 0                        ; overlay
    times 32 - ($ - $$) db 0
section code follows=header vstart=0
main:
    ; copy the tail out of the PSP into our segment
    push cs
    pop es
    xor cx, cx
    mov cl, [0x80]
    mov si, 0x81
    mov di, tail
    mov [es:tailLen], cx
    rep movsb
    push cs
    pop ds
    ; with a file WAIT on the current drive, wait (up to a minute) for GATE
    mov dx, waitName
    call exists
    jc .go
    push ds
    xor ax, ax
    mov ds, ax
    mov bx, [0x46C]
    pop ds
.wait:
    mov dx, gateName
    call exists
    jnc .go
    push ds
    xor ax, ax
    mov ds, ax
    mov ax, [0x46C]
    pop ds
    sub ax, bx
    cmp ax, 1092                ; 18.2 ticks a second
    jb .wait
.go:
    ; TAIL.TXT
    mov dx, tailName
    mov si, tail
    mov cx, [tailLen]
    call writeFile
    ; IPX.TXT
    mov ax, 0x7A00
    int 0x2F
    mov byte [flag], '0'
    cmp al, 0xFF
    jne .noIpx
    mov byte [flag], '1'
.noIpx:
    mov dx, ipxName
    mov si, flag
    mov cx, 1
    call writeFile
    ; the second word of the tail, zero-terminated
    mov si, tail
    mov bx, tail
    add bx, [tailLen]
    call skipBlanks
.word1:
    cmp si, bx
    jae done
    cmp byte [si], ' '
    je .gap
    inc si
    jmp .word1
.gap:
    call skipBlanks
    mov di, si
.word2:
    cmp di, bx
    jae .end2
    cmp byte [di], ' '
    je .end2
    cmp byte [di], 13
    je .end2
    inc di
    jmp .word2
.end2:
    cmp di, si
    je done
    cmp byte [di-1], '\'
    je done
    mov byte [di], 0
    ; open it, create GOT.MAP, copy in blocks
    mov dx, si
    mov ax, 0x3D00
    int 0x21
    jc done
    mov [inHandle], ax
    mov dx, gotName
    mov ah, 0x3C
    xor cx, cx
    int 0x21
    jc done
    mov [outHandle], ax
.copy:
    mov ah, 0x3F
    mov bx, [inHandle]
    mov cx, 512
    mov dx, buffer
    int 0x21
    jc .close
    or ax, ax
    jz .close
    mov cx, ax
    mov ah, 0x40
    mov bx, [outHandle]
    mov dx, buffer
    int 0x21
    jmp .copy
.close:
    mov ah, 0x3E
    mov bx, [outHandle]
    int 0x21
    mov ah, 0x3E
    mov bx, [inHandle]
    int 0x21
done:
    mov ax, 0x4C00
    int 0x21

skipBlanks:
    cmp si, bx
    jae .out
    cmp byte [si], ' '
    jne .out
    inc si
    jmp skipBlanks
.out:
    ret

; carry clear when the file named at dx opens
exists:
    mov ax, 0x3D00
    int 0x21
    jc .out
    mov bx, ax
    mov ah, 0x3E
    int 0x21
    clc
.out:
    ret

; writes cx bytes at si to a new file named at dx
writeFile:
    push cx
    mov ah, 0x3C
    xor cx, cx
    int 0x21
    pop cx
    jc .out
    mov bx, ax
    mov dx, si
    mov ah, 0x40
    int 0x21
    mov ah, 0x3E
    int 0x21
.out:
    ret

waitName db 'WAIT', 0
gateName db 'GATE', 0
tailName db 'TAIL.TXT', 0
ipxName db 'IPX.TXT', 0
gotName db 'GOT.MAP', 0
imageEnd equ 32 + ($ - $$)
section .bss follows=code nobits
tailLen resw 1
flag resb 1
inHandle resw 1
outHandle resw 1
tail resb 130
buffer resb 512

; A stand-in for the network launcher, run by the tests in two real DOSBoxes
; that share an IPX tunnel. It finds the IPX driver (INT 2Fh AX=7A00h), opens
; socket 4D56h, writes its own node address to NODE.TXT (12 hex digits) and
; then, for at most the seconds written in a file SECS (default 60), sends a
; broadcast about twice a second carrying "MVLT" and its node in hex, while
; listening. A packet from another node is written to RECV.TXT: the node the
; packet carried, a blank, and the node its IPX header names as sender. Once
; it has received one, it sends ten more (so that the other side gets one
; too, also when it started late) and ends, writing DONE.TXT. Without an IPX
; driver NODE.TXT says NOIPX.
; Received packets are delivered by the driver's interrupt: interrupts stay on.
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

SOCKET equ 0x564D               ; as the driver takes it in DX: 4Dh 56h on the wire
PAYLOAD equ 4 + 12              ; "MVLT" and the node in hex
RECVSIZE equ 576

main:
    push cs
    pop ds
    push cs
    pop es
    cld
    sti
    mov di, bssStart                      ; DOS hands out memory as it was
    mov cx, bssEnd - bssStart
    xor al, al
    rep stosb
    call readSeconds
    ; the driver
    mov ax, 0x7A00
    int 0x2F
    cmp al, 0xFF
    je .haveIpx
    push cs
    pop es
    mov dx, nodeName
    mov si, noIpx
    mov cx, 5
    call writeFile
    jmp exit
.haveIpx:
    mov [ipxEntry], di
    mov [ipxEntry + 2], es
    push cs
    pop es
    ; the socket
    mov bx, 0x0000
    mov al, 0x00
    mov dx, SOCKET
    call far [ipxEntry]
    ; our address: network (4 bytes), node (6)
    push cs
    pop es
    mov bx, 0x0009
    mov si, ownAddress
    call far [ipxEntry]
    mov si, ownAddress + 4
    mov di, ownHex
    call hex6
    mov dx, nodeName
    mov si, ownHex
    mov cx, 12
    call writeFile
    ; the packet we send: header, then "MVLT" and the node in hex
    mov si, ownHex
    mov di, sendData + 4
    mov cx, 12
    rep movsb
    call listen
    call ticks
    mov [start], ax
    sub ax, 100
    mov [lastSend], ax

.loop:
    sti
    push cs
    pop es
    mov bx, 0x000A              ; relinquish control: the driver may work
    call far [ipxEntry]
    call ticks
    mov bx, ax
    sub bx, [start]
    cmp bx, [limit]
    jae .done
    ; send about twice a second, once the last send is through
    cmp byte [sendEcb + 8], 0
    jne .noSend
    mov bx, ax
    sub bx, [lastSend]
    cmp bx, 9
    jb .noSend
    mov [lastSend], ax
    call send
    cmp byte [got], 0
    je .noSend
    inc byte [sentAfter]
    cmp byte [sentAfter], 10
    jae .done
.noSend:
    cmp byte [listenEcb + 8], 0
    jne .loop
    cmp byte [listenEcb + 9], 0
    jne .again
    ; ours come back too: only another node's packet counts
    mov si, recvHeader + 22
    mov di, ownAddress + 4
    mov cx, 6
    repe cmpsb
    je .again
    mov si, recvData
    mov di, magic
    mov cx, 4
    repe cmpsb
    jne .again
    mov si, recvData + 4
    mov di, received
    mov cx, 12
    rep movsb
    mov byte [received + 12], ' '
    mov si, recvHeader + 22
    mov di, received + 13
    call hex6
    mov dx, recvName
    mov si, received
    mov cx, 25
    call writeFile
    mov byte [got], 1
.again:
    call listen
    jmp .loop

.done:
    ; a send or a listen still in the driver's hands ends with the socket
    push cs
    pop es
    mov bx, 0x0001
    mov dx, SOCKET
    call far [ipxEntry]
    mov dx, doneName
    mov si, magic
    mov cx, 4
    call writeFile
exit:
    mov ax, 0x4C00
    int 0x21

; posts the listen ECB
listen:
    push cs
    pop es
    mov word [listenEcb + 4], 0          ; no ESR
    mov word [listenEcb + 6], 0
    mov word [listenEcb + 10], SOCKET
    mov word [listenEcb + 34], 1         ; one fragment
    mov word [listenEcb + 36], recvHeader
    mov [listenEcb + 38], cs
    mov word [listenEcb + 40], RECVSIZE
    mov bx, 0x0004
    mov si, listenEcb
    call far [ipxEntry]
    ret

; sends one broadcast
send:
    push cs
    pop es
    mov word [sendEcb + 4], 0
    mov word [sendEcb + 6], 0
    mov word [sendEcb + 10], SOCKET
    mov di, sendEcb + 28                  ; immediate address: everyone
    mov al, 0xFF
    mov cx, 6
    rep stosb
    mov word [sendEcb + 34], 1
    mov word [sendEcb + 36], sendHeader
    mov [sendEcb + 38], cs
    mov word [sendEcb + 40], 30 + PAYLOAD
    mov word [sendHeader], 0xFFFF         ; checksum
    mov word [sendHeader + 2], ((30 + PAYLOAD) >> 8) | (((30 + PAYLOAD) & 0xFF) << 8)
    mov byte [sendHeader + 4], 0          ; transport control
    mov byte [sendHeader + 5], 4          ; packet type: IPX
    mov di, sendHeader + 6                ; destination network: this one
    xor ax, ax
    stosw
    stosw
    mov al, 0xFF                          ; destination node: everyone
    mov cx, 6
    rep stosb
    mov word [sendHeader + 16], SOCKET
    mov bx, 0x0003
    mov si, sendEcb
    call far [ipxEntry]
    ret

; ax = the BIOS tick count's low word (18.2 a second)
ticks:
    push ds
    mov ax, 0x40
    mov ds, ax
    mov ax, [0x6C]
    pop ds
    ret

; the seconds in the file SECS (up to three digits), as ticks in [limit]
readSeconds:
    mov ax, 0x3D00
    mov dx, secsName
    int 0x21
    jc .out
    mov bx, ax
    mov ah, 0x3F
    mov cx, 3
    mov dx, secsText
    int 0x21
    mov ah, 0x3E
    int 0x21
    xor ax, ax
    mov si, secsText
    mov cx, 3
.digit:
    mov bl, [si]
    sub bl, '0'
    cmp bl, 9
    ja .set
    mov dx, 10
    mul dx
    add al, bl
    adc ah, 0
    inc si
    loop .digit
.set:
    or ax, ax
    jz .out
    mov dx, 18
    mul dx
    mov [limit], ax
.out:
    ret

; six bytes at si as twelve hex digits at di
hex6:
    mov cx, 6
.byte:
    lodsb
    mov ah, al
    shr al, 4
    call .nibble
    mov al, ah
    and al, 0x0F
    call .nibble
    loop .byte
    ret
.nibble:
    add al, '0'
    cmp al, '9'
    jbe .store
    add al, 'A' - '9' - 1
.store:
    stosb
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

limit dw 60 * 18
magic db 'MVLT'
noIpx db 'NOIPX'
secsName db 'SECS', 0
nodeName db 'NODE.TXT', 0
recvName db 'RECV.TXT', 0
doneName db 'DONE.TXT', 0
sendData equ sendHeader + 30
sendHeader:
    times 30 db 0
    db 'MVLT'
    times 12 db 0
imageEnd equ 32 + ($ - $$)
section .bss follows=code nobits
bssStart:
ipxEntry resw 2
ownAddress resb 10
ownHex resb 12
received resb 25
secsText resb 3
start resw 1
lastSend resw 1
got resb 1
sentAfter resb 1
sendEcb resb 42
listenEcb resb 42
recvHeader resb 30
recvData resb RECVSIZE - 30
bssEnd:

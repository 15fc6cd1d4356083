page	página
document	documento
bookmark	marcador
annotation	anotación
comment	comentario
stamp	sello
field	campo
attachment	adjunto
zoom	zoom
fit	ajustar
print	imprimir
password	contraseña
permissions	permisos
link	vínculo
sticker note	nota adhesiva
page range	intervalo de páginas
signature	firma
digital ID	ID digital
form	formulario
font	fuente
ribbon	cinta
click	hacer clic
rotate	girar
delete	eliminar
add	agregar
remove	quitar

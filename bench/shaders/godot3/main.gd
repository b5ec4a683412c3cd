# Times each shader of the list: from its text to its first frame read back
# (Godot compiles a shader when it first draws with it), then the median
# frame after, a sprite of side x side at the list's tick; a line of
# "compile-ms frame-ms" for each.
extends Node

func _ready():
	get_viewport().hdr = false
	var args = OS.get_cmdline_args()
	var list_file = ""
	for i in range(args.size() - 1):
		if args[i] == "--list":
			list_file = args[i + 1]
	var file = File.new()
	file.open(list_file, File.READ)
	var plan = parse_json(file.get_as_text())
	file.close()
	var side = int(plan.side)
	var image = Image.new()
	image.create(side, side, false, Image.FORMAT_RGBA8)
	image.lock()
	for y in range(side):
		for x in range(side):
			var inside = pow(x - side / 2, 2) + pow(y - side / 2, 2) < pow(side * 0.4, 2)
			image.set_pixel(x, y, Color8((x * 7) & 255, (y * 5) & 255, (x ^ y) & 255, 255 if inside else 0))
	image.unlock()
	var texture = ImageTexture.new()
	texture.create_from_image(image, 0)
	for job in plan.list:
		yield(time(job, texture, int(plan.tick), int(plan.draws)), "completed")
	get_tree().quit()

func frame():
	yield(VisualServer, "frame_post_draw")
	get_viewport().get_texture().get_data() # waits for the frame

func time(job, texture, tick, draws):
	var start = OS.get_ticks_usec()
	var source = File.new()
	source.open(job.shader, File.READ)
	var shader = Shader.new()
	shader.code = source.get_as_text()
	source.close()
	var material = ShaderMaterial.new()
	material.shader = shader
	material.set_shader_param("tick", tick)
	var sprite = Sprite.new()
	sprite.texture = texture
	sprite.centered = false
	sprite.material = material
	add_child(sprite)
	yield(frame(), "completed")
	var compile = (OS.get_ticks_usec() - start) / 1000.0
	var times = []
	for i in range(draws):
		var at = OS.get_ticks_usec()
		yield(frame(), "completed")
		times.append((OS.get_ticks_usec() - at) / 1000.0)
	times.sort()
	var out = File.new()
	out.open(job.out, File.WRITE)
	out.store_string("%.3f %.3f\n" % [compile, times[draws / 2]])
	out.close()
	sprite.queue_free()
	yield(get_tree(), "idle_frame")

# For each job: the sprite at the window's top left (HDR off, a transparent
# background), through the example's spell_sprite.gd, each tick read back as
# RGBA rows top first into the job's output file.
extends Node

func _ready():
	get_viewport().hdr = false
	get_viewport().transparent_bg = true
	var args = OS.get_cmdline_args()
	var jobs_file = ""
	for i in range(args.size() - 1):
		if args[i] == "--jobs":
			jobs_file = args[i + 1]
	var file = File.new()
	file.open(jobs_file, File.READ)
	var jobs = parse_json(file.get_as_text())
	file.close()
	for job in jobs:
		yield(draw(job), "completed")
	get_tree().quit()

func draw(job):
	var image = Image.new()
	image.load(job.sprite)
	var texture = ImageTexture.new()
	texture.create_from_image(image, 0)
	var shader = Shader.new()
	var source = File.new()
	source.open(job.shader, File.READ)
	shader.code = source.get_as_text()
	source.close()
	var material = ShaderMaterial.new()
	material.shader = shader
	var sprite = Sprite.new()
	sprite.set_script(load("res://spell_sprite.gd"))
	sprite.texture = texture
	sprite.centered = false
	sprite.material = material
	add_child(sprite)
	sprite.set_process(false) # the test sets each tick (after _ready, which turns processing on)
	if job.frame:
		sprite.show_frame(Rect2(job.frame[0], job.frame[1], job.frame[2], job.frame[3]))
	var out = File.new()
	out.open(job.out, File.WRITE)
	for tick in range(job.ticks):
		sprite.show_tick(tick)
		yield(VisualServer, "frame_post_draw")
		var drawn = get_viewport().get_texture().get_data()
		drawn.flip_y()
		drawn.convert(Image.FORMAT_RGBA8)
		out.store_buffer(drawn.get_rect(Rect2(0, 0, job.width, job.height)).get_data())
	out.close()
	sprite.queue_free()
	yield(get_tree(), "idle_frame")

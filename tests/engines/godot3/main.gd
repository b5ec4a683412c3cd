# For each resource of the list: what Godot read of it (each animation's
# name, loop flag, speed and frames' regions) as JSON, and every frame of
# every animation played on an AnimatedSprite at the window's top left (HDR
# off, a transparent background, the texture filtered as imported), read
# back as RGBA rows top first into the job's pixels file.
extends Node

func _ready():
	get_viewport().hdr = false
	get_viewport().transparent_bg = true
	var args = OS.get_cmdline_args()
	var list_file = ""
	for i in range(args.size() - 1):
		if args[i] == "--list":
			list_file = args[i + 1]
	var file = File.new()
	file.open(list_file, File.READ)
	var jobs = parse_json(file.get_as_text())
	file.close()
	for job in jobs:
		yield(play(job), "completed")
	get_tree().quit()

func play(job):
	var frames = load(job.resource)
	var sprite = AnimatedSprite.new()
	sprite.frames = frames
	sprite.centered = false
	add_child(sprite)
	var read = []
	var pixels = File.new()
	pixels.open(job.pixels, File.WRITE)
	for name in frames.get_animation_names():
		var regions = []
		for i in range(frames.get_frame_count(name)):
			var region = frames.get_frame(name, i).region
			regions.append([region.position.x, region.position.y, region.size.x, region.size.y])
		read.append({ "name": name, "loop": frames.get_animation_loop(name), "speed": frames.get_animation_speed(name),
			"regions": regions })
		sprite.animation = name
		sprite.playing = false
		for i in range(frames.get_frame_count(name)):
			sprite.frame = i
			yield(VisualServer, "frame_post_draw")
			var drawn = get_viewport().get_texture().get_data()
			drawn.flip_y()
			drawn.convert(Image.FORMAT_RGBA8)
			var region = regions[i]
			pixels.store_buffer(drawn.get_rect(Rect2(0, 0, region[2], region[3])).get_data())
	pixels.close()
	var out = File.new()
	out.open(job.read, File.WRITE)
	out.store_string(to_json(read))
	out.close()
	sprite.queue_free()
	yield(get_tree(), "idle_frame")
